#pragma once
// The properties panel of the docking bar: the object creator tree, the
// nudge amount, the texture filter, the name of a single selected object,
// the property editor and the object and group tree. The editor shows the
// properties every selected object shares (same name and type), in the order
// of the first object, or the game's worldspawn properties during the
// Worldspawn run, and writes edited values back to every selected object.
// A value that differs across the selection is shown empty and is never
// written until it is edited. Edits made here record no undo step.
//
// There is one panel; it is the document's sysPropertyPanel and
// sysObjectTree while it exists.
#include <QWidget>
#include <vector>

#include "editor/model/CObjProp.h"
#include "editor/sdk/IPropertyPanel.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"

class CColorStatic;
class CMapObject;
class CFilterEdit;
class CObjGroupTree;
class CObjectCreatorTree;
class CObjectPropertiesDialog;
class COrvexDoc;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CObjPropView : public QWidget, public IPropertyPanel {
public:
    // A merged property: differs is true when the selected objects hold
    // different values (the value text is then empty).
    class CDProp : public CObjProp {
    public:
        bool differs = false;
    };

    explicit CObjPropView(QWidget* parent = nullptr);
    ~CObjPropView() override;

    static CObjPropView* Instance() { return s_instance; }

    // --- IPropertyPanel
    // Binds the panel to doc and rebuilds the trees and document controls.
    void SetDocument(COrvexDoc* doc) override;
    // Stores the document without rebuilding anything.
    void StoreDocument(COrvexDoc* doc) override { m_pDoc = doc; }
    bool ShowsDocument(const COrvexDoc* doc) const override;
    void UpdateSelection() override;
    void PropChange(const char* name) override;
    void SelectProp(const char* name) override;
    void DocumentDestroyed(COrvexDoc* doc) override;

    // Rebuilds the trees and document controls for the bound document.
    void RebuildDocument();
    COrvexDoc* Document() const { return m_pDoc; }

    void LoadProperties(COrvexDoc* doc, bool worldspawn);
    void ApplyPropToSelection(COrvexDoc* doc, CObjProp* prop);
    void UpdatePropertiesButton();
    void SelectObjectItem(int uid);

    // The modeless properties dialog of the main frame (owned by it), and the
    // one the panel fills now (the Worldspawn dialog while that runs).
    void SetModelessDialog(CObjectPropertiesDialog* dialog);
    CObjectPropertiesDialog* ModelessDialog() const { return m_modeless; }
    CObjectPropertiesDialog* FrameDialog() const { return m_frameDialog; }
    // The Worldspawn run: a modal properties dialog over the game's
    // worldspawn properties; afterwards the modeless dialog is back and the
    // panel shows the selection again.
    void EditWorldspawn(COrvexDoc* doc);

    // --- commands
    void OnApply();
    void OnClickChoice(int row, bool onCheckBox);
    void OnClickColor();
    void OnEditScript();
    void OnSetName();
    void OnSetTextureFilter();
    void OnSelChangeTextureFilter(int index);
    void OnToggleProperties();
    // The reaction to a value edited in the properties dialog.
    void OnPropEdited(CDProp* prop);

    // The colour path shared with the dialog: the colour dialog over prop
    // with a live preview (on the selection, or on the worldspawn properties
    // in worldspawn mode). True for OK, with prop holding the chosen colour;
    // on Cancel every preview is taken back and prop is as it was.
    bool RunColorDialog(CDProp* prop);

    // --- state
    CLinkedList<CDProp>* MergedList() { return &m_merged; }
    CLinkedList<CDProp>* BaselineList() { return &m_baseline; }
    CDProp* CurrentProp() const { return m_pCurrent; }
    bool InWorldspawnMode() const { return m_bWorldspawn; }
    bool AnyPropChanged();
    // Whether the user changed the merged property since it was read.
    bool Changed(CDProp* prop);
    static int FilterForType(int type);
    // Whether text is a value an integer property holds.
    static bool HoldsWholeNumber(const char* text);

    // --- controls
    CObjectCreatorTree* CreatorTree() const { return m_creatorTree; }
    CObjGroupTree* GroupTree() const { return m_groupTree; }
    CFilterEdit* NudgeEdit() const { return m_nudgeEdit; }
    QComboBox* TextureFilterBox() const { return m_filterBox; }
    QPushButton* SetFilterButton() const { return m_setFilterButton; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPushButton* SetNameButton() const { return m_setNameButton; }
    QComboBox* PropertyBox() const { return m_propBox; }
    CFilterEdit* ValueEdit() const { return m_valueEdit; }
    CColorStatic* Swatch() const { return m_swatch; }
    QPushButton* ScriptButton() const { return m_scriptButton; }
    QListWidget* ChoiceList() const { return m_choiceList; }
    QPushButton* ApplyButton() const { return m_applyButton; }
    QPushButton* PropertiesButton() const { return m_toggleButton; }

private:
    void BuildPropList(CLinkedList<CMapObject>* list, COrvexDoc* doc);
    void MergeProp(CObjProp* prop, const std::vector<CLinkedList<CObjProp>*>& lists);
    void FillPropControls();
    void ClearDialogLists();
    void ShowPropEditor();
    void HideValueEditors();
    void SyncChoiceStates(CDProp* prop);
    // False, with a message, when a changed value is one its field cannot
    // hold; then nothing is written.
    bool ApplyProps(COrvexDoc* doc);
    bool ValuesHeld();
    void WriteWholeNumbersAsRead();
    CDProp* BaselineOf(CDProp* prop);
    void SetValueText(const char* text);
    void SetNameText(const char* text);
    void ShowSwatch(const char* value);
    void UpdateDialogRow(CDProp* prop);
    void OnChangeValue(const QString& text);
    void OnChangeName(const QString& text);
    void OnChangeNudge(const QString& text);
    void OnChoiceItemChanged(QListWidgetItem* item);
    void FillTextureFilterCombo();
    void UpdateSetFilterButton();
    void ClearEditor();
    // The one object the selection is: a single object, or an owner with
    // what it owns; null for any other selection.
    static CMapObject* NamedObject(COrvexDoc* doc);
    CLinkedList<CObjProp>* WorldspawnProps(COrvexDoc* doc) const;

    static CObjPropView* s_instance;

    QListWidget* m_choiceList;
    CFilterEdit* m_nudgeEdit;
    QComboBox* m_filterBox;
    QPushButton* m_setFilterButton;
    CFilterEdit* m_valueEdit;
    QComboBox* m_propBox;
    QLineEdit* m_nameEdit;
    QPushButton* m_setNameButton;
    CColorStatic* m_swatch;
    QPushButton* m_scriptButton;
    QPushButton* m_applyButton;
    QPushButton* m_toggleButton;
    CObjGroupTree* m_groupTree;
    CObjectCreatorTree* m_creatorTree;

    CString m_nameText;
    bool m_bWorldspawn = false;
    CDProp* m_pCurrent = nullptr;
    CString m_currentName;
    CLinkedList<CDProp> m_merged{true};
    CLinkedList<CDProp> m_baseline{true};
    COrvexDoc* m_pDoc = nullptr;
    // The document the trees were built for.
    COrvexDoc* m_pShownDoc = nullptr;
    bool m_marking = false;
    // Changes objects report while the panel applies, read once it is done.
    bool m_bApplying = false;
    std::vector<CString> m_deferredChanges;
    CObjectPropertiesDialog* m_modeless = nullptr;
    CObjectPropertiesDialog* m_frameDialog = nullptr;
};
