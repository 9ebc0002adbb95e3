#include "editor/dialogs/CRealtimeColorDialog.h"

#include "editor/dialogs/CValueText.h"

CRealtimeColorDialog* sysColorDialog = nullptr;

namespace {
// Records the running dialog for one modal run, on every way out.
class ColorDialogRecord {
public:
    explicit ColorDialogRecord(CRealtimeColorDialog* dialog) : m_previous(sysColorDialog) { sysColorDialog = dialog; }
    ~ColorDialogRecord() { sysColorDialog = m_previous; }
    ColorDialogRecord(const ColorDialogRecord&) = delete;
    ColorDialogRecord& operator=(const ColorDialogRecord&) = delete;

private:
    CRealtimeColorDialog* m_previous;
};
}  // namespace

CRealtimeColorDialog::CRealtimeColorDialog(QWidget* parent) : QColorDialog(parent)
{
    // The platform's own dialog may report no changes before OK.
    setOption(QColorDialog::DontUseNativeDialog, true);
    connect(this, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { OnColorChanged(c); });
}

void CRealtimeColorDialog::SetInitialColor(int packed)
{
    setCurrentColor(QColor(packed & 255, (packed >> 8) & 255, (packed >> 16) & 255));
}

int CRealtimeColorDialog::GetPackedColor() const
{
    const QColor c = currentColor();
    return CValueText::Pack(c.red(), c.green(), c.blue());
}

void CRealtimeColorDialog::OnColorChanged(const QColor& colour)
{
    if (sysColorDialog != this || !m_callback)
        return;
    m_callback(CValueText::Pack(colour.red(), colour.green(), colour.blue()), m_data);
}

int CRealtimeColorDialog::DoModal()
{
    ColorDialogRecord record(this);
    return exec();
}
