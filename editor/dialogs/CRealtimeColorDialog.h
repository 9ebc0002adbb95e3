#pragma once
// The colour dialog with a live callback: while it runs, every change of the
// colour is handed to the callback (red in bits 0-7, green 8-15, blue 16-23),
// so the selection can show it before OK. It never calls back before the
// user changes the colour.
#include <QColorDialog>

class CRealtimeColorDialog : public QColorDialog {
public:
    using LiveCallback = void (*)(int colour, void* data);

    explicit CRealtimeColorDialog(QWidget* parent = nullptr);

    void SetInitialColor(int packed);
    void SetLiveCallback(LiveCallback callback, void* data)
    {
        m_callback = callback;
        m_data = data;
    }
    // The chosen colour, packed.
    int GetPackedColor() const;
    // The modal run; the dialog is the recorded colour dialog meanwhile.
    int DoModal();

private:
    void OnColorChanged(const QColor& colour);

    LiveCallback m_callback = nullptr;
    void* m_data = nullptr;
};

// The colour dialog now running, null when none is.
extern CRealtimeColorDialog* sysColorDialog;
