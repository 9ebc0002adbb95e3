#pragma once
// How a document's Serialize reports a failed open or save to the framework:
// the route has already told the user why.
#include <exception>

class CArchiveException : public std::exception {
public:
    enum Cause { kGeneric = 1, kReadOnly = 2, kBadData = 3 };

    explicit CArchiveException(Cause cause = kGeneric) : m_cause(cause) {}
    Cause GetCause() const { return m_cause; }
    const char* what() const noexcept override { return "the map could not be opened or saved"; }

private:
    Cause m_cause;
};
