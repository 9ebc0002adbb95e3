#include "plugin/quake/CQuakeTool.h"

#include "foundation/C_Tokenizer.h"
#include "foundation/OSAlerts.h"
#include "foundation/OSMemory.h"

namespace {
// The two captions differ in the original; both are kept as users know them.
constexpr const char* kCaptionEquals = "Tool opts parsing error!";
constexpr const char* kCaptionToken = "Tool opts parsig error!";

void ParseBlock(CQuakeTool* tool, C_Tokenizer& tokens)
{
    int counter = 0;
    CString token;
    if (!tokens.GetToken(token))
        return;
    while (token != "}") {
        CQuakeToolOpt option;
        option.m_displayName = token;
        if (!tokens.IsNextToken("=")) {
            OS_OkAlertMessage(kCaptionEquals, "Expected =");
            return;
        }
        if (!tokens.GetToken(option.m_switch)) {
            OS_OkAlertMessage(kCaptionToken, "Expected token!");
            return;
        }
        option.m_bit = 1 << (counter % CQuakeTool::kMaxSelectableOptions);
        ++counter;
        CString next;
        if (tokens.GetToken(next)) {
            if (next == ":") {
                CString mode;
                if (!tokens.GetToken(mode)) {
                    OS_OkAlertMessage(kCaptionToken, "Expected token!");
                    return;
                }
                if (mode.CompareNoCase("on") == 0) {
                    tool->m_optionMask |= option.m_bit;
                } else if (mode.CompareNoCase("always") == 0) {
                    --counter;
                    option.m_always = true;
                    option.m_bit = 0;
                }
            } else {
                tokens.UngetToken();
            }
        }
        tool->m_options.push_back(option);
        if (!tokens.GetToken(token))
            return;
    }
}
}  // namespace

void CQuakeTool::ParseToolOpts(CQuakeTool* tool, void* data, unsigned size)
{
    if (!data)
        return;
    C_Tokenizer tokens;
    const bool ready = size > 0 && size <= 0x7fffffffu && tokens.InitParsing(static_cast<const char*>(data), int(size));
    OS_DeallocAPointer_Release(data, __FILE__, __LINE__);
    if (!ready || !tool)
        return;
    if (!tokens.FindTokeni(tool->m_name) || !tokens.IsNextToken("{"))
        return;
    ParseBlock(tool, tokens);
}
