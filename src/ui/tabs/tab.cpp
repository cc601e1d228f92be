#include "ui/tabs/tab.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/sith_theme.h"

namespace telvix::ui {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* boldLabel(const QString& content) {
    auto* label = new QLabel(content);
    label->setFont(theme::SithTheme().Font({.bold = true}));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* button(const char* name, const QString& label, bool enabled) {
    auto* result = named(new QPushButton(label), name);
    result->setEnabled(enabled);
    return result;
}

QCheckBox* checkBox(const char* name, const QString& label, bool checked) {
    auto* result = named(new QCheckBox(label), name);
    result->setChecked(checked);
    return result;
}

void disableMovingFocus(QWidget* widget, QWidget* instead) {
    // The window's focus widget, active or not: the one that gets the keys when it is.
    if (widget->window()->focusWidget() == widget) {
        instead->setFocus(Qt::OtherFocusReason);
    }
    widget->setEnabled(false);
}

namespace {

// Asks for its size while the window has room, and gives way down to a few lines of its
// content when the window is made small.
class SizedScrollArea final : public QScrollArea {
public:
    explicit SizedScrollArea(QSize preferred) : m_preferred(preferred) {}
    QSize sizeHint() const override { return m_preferred; }
    QSize minimumSizeHint() const override { return {kScrollMinimumWidth, kScrollMinimumHeight}; }

private:
    const QSize m_preferred;
};

}  // namespace

QScrollArea* verticalScroll(const char* name, int width, int height, QWidget* content) {
    auto* area = named(new SizedScrollArea({width, height}), name);
    area->setWidgetResizable(true);
    // The editors and lists inside draw their own frame.
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    // Tab goes straight to a content that takes the keys itself, such as an editor or a list,
    // instead of stopping at the area around it first.
    if (content->focusPolicy() & Qt::TabFocus) {
        area->setFocusPolicy(Qt::NoFocus);
    }
    return area;
}

QPlainTextEdit* wrappingEditor(const char* name, const QString& content) {
    auto* editor = named(new QPlainTextEdit(content), name);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setWordWrapMode(QTextOption::WordWrap);
    return editor;
}

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return container;
}

QWidget* stack(std::initializer_list<QWidget*> widgets, QWidget* fill) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget, widget == fill ? 1 : 0);
    }
    if (!fill) {
        layout->addStretch();
    }
    return page;
}

}  // namespace telvix::ui
