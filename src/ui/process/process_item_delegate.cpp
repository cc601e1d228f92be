/*
 * Draws a cell in two steps: the style paints the background of a cell that needs one, then the
 * text goes on top from a cache of prepared layouts. paint() takes the text out of the style
 * option so that the style does not draw it too, and laidOut() finds or builds the layout for that
 * text, width and font.
 */
#include "ui/process/process_item_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <utility>

namespace telvix::ui {
namespace {

// Enough for every text of a few thousand processes; past it the cache starts again.
constexpr qsizetype kCacheLimit = 20000;

}  // namespace

ProcessItemDelegate::ProcessItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

const QStaticText& ProcessItemDelegate::laidOut(const QString& text, int width,
                                                const QFont& font) const {
    // The key has no font, so the cache holds layouts for one font at a time and a change empties
    // it.
    if (font != m_font || m_texts.size() >= kCacheLimit) {
        m_texts.clear();
        m_font = font;
    }
    Key key{text, width};
    auto found = m_texts.find(key);
    if (found == m_texts.end()) {
        QStaticText laid(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared for an untransformed painter with this font; paint() sets the same font, so the
        // layout can be drawn as it is.
        laid.prepare(QTransform(), font);
        found = m_texts.insert(std::move(key), std::move(laid));
    }
    // The reference lasts only until the cache next changes, so use it before calling again.
    return *found;
}

void ProcessItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = std::exchange(cell.text, QString());
    const QWidget* widget = cell.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Background, selection and focus, as the style draws them; a plain cell has none of them.
    const bool plain = !(cell.state & (QStyle::State_Selected | QStyle::State_HasFocus)) &&
                       cell.backgroundBrush.style() == Qt::NoBrush;
    if (!plain) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }
    if (text.isEmpty()) {
        return;
    }
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText& laid = laidOut(text, area.width(), cell.font);
    const QSizeF size = laid.size();
    // QRect::right() is the last pixel inside, hence the 1: an area from 10, 50 wide, has right()
    // 59, so a text 20 wide starts at 40.
    const qreal x =
        (cell.displayAlignment & Qt::AlignRight) ? area.right() + 1 - size.width() : area.left();
    const qreal y = area.top() + (area.height() - size.height()) / 2;
    const bool selected = cell.state & QStyle::State_Selected;
    const auto group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                             : QPalette::Inactive;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(area);
    painter->drawStaticText(QPointF(x, y), laid);
    painter->restore();
}

}  // namespace telvix::ui
