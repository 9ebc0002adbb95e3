#pragma once
// Makes one rendering context current and not current again: a view's own
// context, the application context, or a headless one in tests.
class IGLContextBinding {
public:
    virtual ~IGLContextBinding() = default;
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
};
