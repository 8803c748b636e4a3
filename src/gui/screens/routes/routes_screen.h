#pragma once

#include <QWidget>

class AppScope;
class Label;
class LocationsView;
class QVBoxLayout;
class SegmentedButton;

// The routes tab: the title and a two-way selector between the locations and the policies. On
// a wide window the selector stands under the title, otherwise at the bottom. The locations
// view lives while its segment is shown; switching back creates it afresh.
class RoutesScreen final : public QWidget
{
    Q_OBJECT

public:
    enum Segment
    {
        locationsSegment = 0,
        policiesSegment = 1
    };

    explicit RoutesScreen(AppScope &scope, int initialSegment = locationsSegment,
                          QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(RoutesScreen)

    int segment() const { return m_segment; }
    void setSegment(int segment);
    SegmentedButton *selector() const { return m_selector; }
    QWidget *view() const { return m_view; }
    LocationsView *locations() const;
    bool selectorOnTop() const { return m_selectorOnTop; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void placeSelector();
    void buildView();

    AppScope &m_scope;
    int m_segment;
    Label *m_title;
    SegmentedButton *m_selector;
    QWidget *m_view = nullptr;
    QVBoxLayout *m_column;
    bool m_selectorOnTop = false;
    bool m_placed = false;
};
