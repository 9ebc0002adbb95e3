#pragma once
// The live preview of a colour property on the selected objects. Each
// selected object's own value is kept when the preview begins, so taking the
// preview back gives every object its own colour again, also when the
// objects' colours differ.
#include <vector>

#include "foundation/CString.h"

class COrvexDoc;
class CMapObject;
class CObjProp;

class CSelectionColorPreview {
public:
    // prop names the property (its name, display name and type are used).
    CSelectionColorPreview(COrvexDoc* doc, const CObjProp* prop);

    // Writes the value text to every selected object, in selection order,
    // and redraws the perspective views while the document shows lighting.
    void Apply(const char* valueText);
    // Puts back each object's own value; nothing when nothing was applied.
    void Restore();
    bool Applied() const { return m_applied; }

private:
    struct Saved {
        CMapObject* object;
        bool had;
        CString value;
    };
    void WriteTo(CMapObject* object, const char* valueText);
    void Redraw();

    COrvexDoc* m_doc;
    CString m_name;
    CString m_displayName;
    int m_type;
    std::vector<Saved> m_saved;
    bool m_applied = false;
};
