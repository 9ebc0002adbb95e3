#pragma once
// Allocation wrappers that never return null: when memory cannot be had the
// program ends with "Memory Allocation Failure! file: %s, line %d". A zero
// size counts as a failure, as the callers rely on getting a real block.

void* OS_AllocAPointer_Release(unsigned size, const char* file, int line);
void* OS_AllocAPointerClear_Release(unsigned size, const char* file, int line);
void* OS_ResizeAPointer_Release(void* block, unsigned size, const char* file, int line);
void OS_DeallocAPointer_Release(void* block, const char* file, int line);

// The tracking forms check on release that the block came from these wrappers.
void* OS_AllocAPointer_Debug(unsigned size, const char* file, int line);
void* OS_AllocAPointerClear_Debug(unsigned size, const char* file, int line);
void* OS_ResizeAPointer_Debug(void* block, unsigned size, const char* file, int line);
void OS_DeallocAPointer_Debug(void* block, const char* file, int line);
