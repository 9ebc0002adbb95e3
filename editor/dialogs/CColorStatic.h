#pragma once
// A swatch that paints itself in one colour (the button face until a colour
// is set). A click on it is handed to the owner.
#include <QFrame>
#include <functional>

class CColorStatic : public QFrame {
public:
    explicit CColorStatic(QWidget* parent = nullptr);

    // Components 0 to 1.
    void SetColor(float r, float g, float b);
    QColor Color() const { return m_color; }
    bool HasColor() const { return m_hasColor; }
    void SetOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

    float m_r = 0.0f, m_g = 0.0f, m_b = 0.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_color;
    bool m_hasColor = false;
    std::function<void()> m_onClick;
};
