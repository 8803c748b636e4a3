#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of mutually exclusive segments in one outlined pill: the selected one in primary on
// primary at 12 %, the others in on-surface-variant on a transparent ground. Each segment is a
// button (objectName "<name>_<index>"), so Tab, Space and accessibility work as for any button.
class SegmentedButton final : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedButton(const QStringList &labels, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(SegmentedButton)

    // New texts for the segments, in order; the selection stays.
    void setLabels(const QStringList &labels);
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QAbstractButton *segment(int index) const;
    int count() const { return int(m_segments.size()); }

signals:
    // A user chose another segment.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nameSegments();

    QList<QAbstractButton *> m_segments;
    QButtonGroup *m_group;
    int m_selected = 0;
};
