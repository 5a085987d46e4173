#pragma once

#include <QColor>
#include <QWidget>

namespace kurz {

// A level meter of ten equal segments in a row, 2 pixels apart: for a value v the v leftmost
// segments are red, the others and the gaps take the system's menu colour. No border, no text.
// The value stays within 0..10; a new value redraws the meter, the same value does nothing.
class SegmentedMeter : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Minimum = 0;
    static constexpr int Maximum = 10;
    static constexpr int SegmentCount = 10;
    static constexpr int SegmentGap = 2;

    explicit SegmentedMeter(QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);

    // Where segment index (0..9) is drawn in a meter of the given width and height.
    static QRect segmentRect(int index, int width, int height);
    static QColor onColour() { return QColor(Qt::red); }
    QColor offColour() const;

  signals:
    void valueChanged(int value);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int m_value = Maximum;
};

} // namespace kurz
