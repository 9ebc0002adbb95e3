#pragma once
// File > Export <type>...: exports the active document through the exporter,
// which the item owns and releases.
#include "editor/app/CDynamicMenuItem.h"

class CPluginFileExport;

class CDynamicMenuPluginFileExport final : public CDynamicMenuItem {
public:
    explicit CDynamicMenuPluginFileExport(CPluginFileExport* exporter) : m_exporter(exporter) {}
    ~CDynamicMenuPluginFileExport() override;
    void Execute() override;

private:
    CPluginFileExport* m_exporter;
};
