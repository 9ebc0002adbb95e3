#pragma once
// File > Import <type>...: imports a file with the importer.
#include "editor/app/CDynamicMenuItem.h"

class CPluginFileImport;

class CDynamicMenuPluginFileImport final : public CDynamicMenuItem {
public:
    explicit CDynamicMenuPluginFileImport(CPluginFileImport* importer) : m_importer(importer) {}
    void Execute() override;
    CPluginFileImport* Importer() const { return m_importer; }

private:
    CPluginFileImport* m_importer;
};
