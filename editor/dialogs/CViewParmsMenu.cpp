#include "editor/dialogs/CViewParmsMenu.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "editor/dialogs/CInputLineDialog.h"
#include "editor/dialogs/IViewParms.h"
#include "foundation/CCmdUI.h"
#include "foundation/CPromptService.h"

namespace {
constexpr int kFovFilter = 37;
constexpr int kClipFilter = 101;

struct ToggleItem {
    int id;
    IViewParms::Toggle toggle;
};
constexpr ToggleItem kToggles[] = {
    {CViewParmsMenu::kWireframe, IViewParms::kWireframe},
    {CViewParmsMenu::kSelectedWireframe, IViewParms::kSelectedWireframe},
    {CViewParmsMenu::kShaded, IViewParms::kShaded},
    {CViewParmsMenu::kIcons, IViewParms::kIcons},
    {CViewParmsMenu::kEntityNames, IViewParms::kEntityNames},
};

const ToggleItem* ToggleOfItem(int id)
{
    for (const ToggleItem& t : kToggles)
        if (t.id == id)
            return &t;
    return nullptr;
}

locale_t CNumbers()
{
    static const locale_t numbers = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return numbers;
}

// Numbers shown in the dialogs are written by the C locale's rules, whatever
// the user's, as they are read.
CString FormatNumber(const char* format, double value)
{
    const locale_t previous = CNumbers() ? uselocale(CNumbers()) : locale_t(0);
    CString text;
    text.Format(format, value);
    if (previous)
        uselocale(previous);
    return text;
}

// The distance shown as a whole number; a value a file brought in beyond
// the int range (or none at all) is held to it.
int WholeNumber(float value)
{
    if (!(value == value))
        return 0;
    return int(std::clamp(double(value), double(INT_MIN), double(INT_MAX)));
}

// A decimal number at the start of text; false when there is none.
bool ReadNumber(const char* text, double* out)
{
    if (!text || !CNumbers())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text, &end, CNumbers());
    if (end == text || errno == ERANGE || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

bool InRange(double value, float lo, float hi) { return value >= lo && value <= hi; }

// A number typed outside the view's range is refused in words, so nothing
// changes without the user knowing why.
void RefuseOutOfRange(const char* title, const char* text, const char* what, float lo, float hi)
{
    double value;
    if (!ReadNumber(text, &value) || InRange(value, lo, hi))
        return;
    CString words;
    words.Format("%s must be between %s and %s.", what, FormatNumber("%.10g", lo).c_str(),
                 FormatNumber("%.10g", hi).c_str());
    OS_Prompt(title, words.c_str(), PromptButtons::Ok, PromptIcon::Warning);
}

// Runs the input line; false when cancelled.
bool AskValue(const char* title, const char* label, const CString& start, int filter, CString* typed)
{
    CInputLineDialog dialog;
    dialog.SetTitle(title);
    dialog.SetLabel(label);
    dialog.SetValue(start);
    dialog.SetFilter(filter);
    if (dialog.DoModal() != IDOK)
        return false;
    *typed = dialog.GetValue();
    return true;
}
}  // namespace

CViewParmsMenu::CViewParmsMenu(IViewParms* view) : m_pView(view)
{
    AddMenuItem(kGridVisible, "Grid\nVisible", false);
    AddMenuItem(kGridSnap, "Grid\nSnap", false);
    AddMenuItem(-1, "Grid\n@SEP@", false);
    AddMenuItem(kGrid1, "Grid\n1", false);
    for (int id = 1; id <= 10; ++id)
        AddMenuItem(id, CStringFormat("Grid\n%d", 1 << id), false);
    AddMenuItem(-1, kSeparator, false);
    AddMenuItem(kTextures, "Textures", false);
    AddMenuItem(-1, kSeparator, false);
    AddMenuItem(kTop, "Top", false);
    AddMenuItem(kBottom, "Bottom", false);
    AddMenuItem(kLeft, "Left", false);
    AddMenuItem(kRight, "Right", false);
    AddMenuItem(kFront, "Front", false);
    AddMenuItem(kBack, "Back", false);
    AddMenuItem(kPerspective, "Perspective", false);
    AddMenuItem(-1, kSeparator, false);
    AddMenuItem(kWireframe, "Wireframe", false);
    AddMenuItem(kSelectedWireframe, "Selected Wireframe", false);
    AddMenuItem(kShaded, "Shaded", false);
    AddMenuItem(kIcons, "Icons", false);
    AddMenuItem(kEntityNames, "Entity Names", false);
    AddMenuItem(-1, kSeparator, false);
    AddMenuItem(kSetFov, "Set FOV...", false);
    AddMenuItem(kSetClip, "Set Clipping Distance...", false);
}

int CViewParmsMenu::KindOfItem(int id)
{
    switch (id) {
    case kTextures: return 128;
    case kTop: return 32;
    case kBottom: return 64;
    case kLeft: return 8;
    case kRight: return 16;
    case kFront: return 2;
    case kBack: return 4;
    case kPerspective: return 1;
    default: return 0;
    }
}

float CViewParmsMenu::GridOfItem(int id)
{
    if (id == kGrid1)
        return 1.0f;
    if (id >= 1 && id <= 10)
        return float(1 << id);
    return 0.0f;
}

float CViewParmsMenu::ReadFieldOfView(const char* text, float old)
{
    double value;
    return ReadNumber(text, &value) && InRange(value, kMinFieldOfView, kMaxFieldOfView) ? float(value) : old;
}

float CViewParmsMenu::ReadClipDistance(const char* text, float old)
{
    double value;
    return ReadNumber(text, &value) && InRange(value, kMinClipDistance, kMaxClipDistance) ? float(value) : old;
}

void CViewParmsMenu::OnUpdateCmdUI(int id, CCmdUI* cmdUI)
{
    if (!m_pView)
        return;
    const int kind = m_pView->GetViewType();
    const bool is2D = IViewParms::Is2D(kind);
    const bool perspective = kind == IViewParms::kPerspective;
    cmdUI->Enable(true);
    if (id == kGridVisible) {
        cmdUI->SetCheck(m_pView->GetGridVisible() && is2D ? 1 : 0);
        cmdUI->Enable(is2D);
    } else if (id == kGridSnap) {
        cmdUI->SetCheck(m_pView->GetGridSnap() ? 1 : 0);
    } else if (const float grid = GridOfItem(id); grid > 0.0f) {
        cmdUI->SetCheck(m_pView->GetGridSize() == grid ? 1 : 0);
    } else if (const int itemKind = KindOfItem(id)) {
        cmdUI->SetCheck(kind == itemKind ? 1 : 0);
    } else if (const ToggleItem* toggle = ToggleOfItem(id)) {
        cmdUI->SetCheck(m_pView->GetToggle(toggle->toggle) ? 1 : 0);
        if (id != kEntityNames)
            cmdUI->Enable(perspective);
    } else if (id == kSetFov || id == kSetClip) {
        cmdUI->Enable(perspective);
    }
}

void CViewParmsMenu::OnMenuItem(int id)
{
    if (!m_pView)
        return;
    IViewParms* views[IViewParms::kViewCount] = {};
    const int count = m_pView->GetFrameViews(views);
    if (id == kGridVisible) {
        // Each view toggles its own flag: views that differ stay different.
        for (int i = 0; i < count; ++i) {
            views[i]->SetGridVisible(!views[i]->GetGridVisible());
            views[i]->Repaint();
        }
    } else if (id == kGridSnap) {
        m_pView->SetGridSnap(!m_pView->GetGridSnap());
        m_pView->Repaint();
    } else if (const float grid = GridOfItem(id); grid > 0.0f) {
        for (int i = 0; i < count; ++i) {
            views[i]->SetGridSize(grid);
            views[i]->Repaint();
        }
    } else if (const int kind = KindOfItem(id)) {
        if (id == kTextures || id == kPerspective)
            m_pView->SetViewAndLastType(kind);
        else
            m_pView->SetViewType(kind);
        m_pView->CalcSize();
        m_pView->Repaint();
    } else if (const ToggleItem* toggle = ToggleOfItem(id)) {
        m_pView->SetToggle(toggle->toggle, !m_pView->GetToggle(toggle->toggle));
        m_pView->Repaint();
    } else if (id == kSetFov) {
        SetFieldOfView();
    } else if (id == kSetClip) {
        SetClipDistance();
    }
}

void CViewParmsMenu::SetFieldOfView()
{
    CString typed;
    if (!AskValue("Set FOV",
                  CStringFormat("The field of view, in degrees (%s to %s):", FormatNumber("%.10g", kMinFieldOfView).c_str(),
                                FormatNumber("%.10g", kMaxFieldOfView).c_str()),
                  FormatNumber("%.2f", m_pView->GetFieldOfView()), kFovFilter, &typed))
        return;
    RefuseOutOfRange("Set FOV", typed, "The field of view", kMinFieldOfView, kMaxFieldOfView);
    m_pView->SetFieldOfView(ReadFieldOfView(typed, m_pView->GetFieldOfView()));
    m_pView->Repaint();
}

void CViewParmsMenu::SetClipDistance()
{
    CString typed;
    if (!AskValue("Set Clipping Distance",
                  CStringFormat("The clipping distance, in units (%s to %s):", FormatNumber("%.10g", kMinClipDistance).c_str(),
                                FormatNumber("%.10g", kMaxClipDistance).c_str()),
                  CStringFormat("%d", WholeNumber(m_pView->GetClipDistance())), kClipFilter, &typed))
        return;
    RefuseOutOfRange("Set Clipping Distance", typed, "The clipping distance", kMinClipDistance, kMaxClipDistance);
    m_pView->SetClipDistance(ReadClipDistance(typed, m_pView->GetClipDistance()));
    m_pView->Repaint();
}
