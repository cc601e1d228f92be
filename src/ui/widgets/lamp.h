#pragma once

#include <QColor>
#include <QWidget>

namespace telvix::ui {

// The header's status lamp: a filled circle of 12 by 12. GUI thread only.
class Lamp final : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color{160, 160, 160, 255};
};

}  // namespace telvix::ui
