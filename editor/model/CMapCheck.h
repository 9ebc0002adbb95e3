#pragma once
// The walk behind Check Map For Errors and Check For Errors: every object
// concerned checks itself, and the faulty ones are listed (and, for the whole
// map, become the selection). The check-map window shows the result.
#include <vector>

#include "foundation/CString.h"

class COrvexDoc;

class CMapCheck {
public:
    struct Fault {
        int uid;
        CString message;
    };
    struct Result {
        std::vector<Fault> faults;  // in list order
        int checked = 0;
    };

    // selectedOnly: the selected objects, the selection kept. Otherwise the
    // selection is cleared, every object of the map is checked, the faulty
    // ones are selected, and the selection interface, the property panel and
    // the views are brought up to date.
    static Result CheckObjects(COrvexDoc* doc, bool selectedOnly);
};
