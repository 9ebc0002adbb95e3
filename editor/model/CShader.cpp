/*
 * Base of the abstract texture: an empty destructor and a null Root.
 */
#include "editor/model/CShader.h"

#include "editor/model/SdkAllocation.h"

ORVEX_SDK_ALLOCATION(CShader)

CShader::~CShader() = default;

void* CShader::Root() { return nullptr; }
