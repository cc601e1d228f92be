#pragma once

#include <QString>
#include <initializer_list>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace telvix::ui {

// One page of the window's tabs, built and wired by its tab unit.
struct Tab {
    QWidget* page = nullptr;
    QString title;
    bool shown = true;  // false: its title shows once its unit finds something to show
};

// The pieces the pages are made of. GUI thread.

QString text(const char* utf8);

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* boldLabel(const QString& content);
QFrame* separator();
// Labels are given translated (tr), so no text of the window can skip the catalogue.
QPushButton* button(const char* name, const QString& label, bool enabled);
QCheckBox* checkBox(const char* name, const QString& label, bool checked);
// Disables widget. When it has the keyboard focus, the focus moves to instead first: left to
// itself, the focus would pass to whatever follows in the tab order, such as Quit, and the next
// Space would press that.
void disableMovingFocus(QWidget* widget, QWidget* instead);
// A scroll area that asks for width by height and can shrink to the minimum below.
inline constexpr int kScrollMinimumWidth = 160;
inline constexpr int kScrollMinimumHeight = 96;
QScrollArea* verticalScroll(const char* name, int width, int height, QWidget* content);
QPlainTextEdit* wrappingEditor(const char* name, const QString& content);
// The widgets side by side, pushed to the left.
QWidget* row(std::initializer_list<QWidget*> widgets);
// A page whose widgets sit at the top; the one given as fill takes the spare height.
QWidget* stack(std::initializer_list<QWidget*> widgets, QWidget* fill = nullptr);

}  // namespace telvix::ui
