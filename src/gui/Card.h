#pragma once

#include <QList>
#include <QWidget>

namespace kurz {

// One card of the card panel. It reports a click on its free area and keeps its anchored
// children in place when its size differs from the size it was laid out for: a child anchored
// right (bottom) keeps its distance to the right (bottom) edge, one aligned to the bottom spans
// the full width at the bottom edge, and all others keep their place from the left and top.
class Card : public QWidget {
    Q_OBJECT
  public:
    enum class Anchor { LeftTop, RightTop, RightBottom, AlignBottom };

    Card(const QSize& layoutSize, QWidget* parent = nullptr);

    // Places child at rect (relative to a card of layoutSize) and keeps it anchored.
    void place(QWidget* child, const QRect& rect, Anchor anchor = Anchor::LeftTop);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Anchored {
        QWidget* child;
        QRect rect;
        Anchor anchor;
    };
    QRect anchoredRect(const Anchored& item) const;

    QSize m_layoutSize;
    QList<Anchored> m_anchored;
};

} // namespace kurz
