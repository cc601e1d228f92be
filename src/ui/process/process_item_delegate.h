#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>

namespace telvix::ui {

// Paints the process table's cells with text laid out once: a refresh repaints every visible
// cell, and the style's own painting shapes each text several times over (to size, to elide,
// to draw), most of what a refresh costs. Texts repeat from one refresh to the next, so each
// elided text is kept, ready to draw, until the cache fills. GUI thread only.
class ProcessItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ProcessItemDelegate(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProcessItemDelegate)

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text, int width, const QFont& font) const;

    struct Key {
        QString text;
        int width;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.width);
        }
    };
    mutable QHash<Key, QStaticText> m_texts;
    mutable QFont m_font;
};

}  // namespace telvix::ui
