#pragma once
// The properties panel as the document drives it. The panel implements it
// and installs it in sysPropertyPanel; with none installed nothing happens.
class COrvexDoc;

class IPropertyPanel {
public:
    virtual ~IPropertyPanel() = default;
    // Binds the panel to a document (null detaches it) and rebuilds what it
    // shows of the document.
    virtual void SetDocument(COrvexDoc* doc) = 0;
    // Whether the panel is bound to doc and shows it already, so that binding
    // it again would only rebuild the same trees.
    virtual bool ShowsDocument(const COrvexDoc* doc) const
    {
        (void)doc;
        return false;
    }
    // Only stores the document whose selection UpdateSelection shows next
    // (every selection change does this; nothing is rebuilt).
    virtual void StoreDocument(COrvexDoc* doc) { SetDocument(doc); }
    // Shows the bound document's selection again.
    virtual void UpdateSelection() = 0;
    // Re-reads the named property shared by the selected objects.
    virtual void PropChange(const char* name) = 0;
    // Selects the named property.
    virtual void SelectProp(const char* name) = 0;
    // The text of the button that shows and hides the object-properties
    // window (">" while it is shown, "<" while hidden).
    virtual void SetWindowButtonText(const char* text) { (void)text; }
    // The document is being destroyed: a panel still bound to it lets go.
    virtual void DocumentDestroyed(COrvexDoc* doc) { (void)doc; }
};
