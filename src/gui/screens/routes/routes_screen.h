#pragma once

#include <QPointer>
#include <QWidget>

class AppScope;
class Label;
class LocationsView;
class QVBoxLayout;
class SegmentedButton;
class StagedBuild;

// The routes tab: the title and a two-way selector between the locations and the policies. On
// a wide window the selector stands under the title, otherwise at the bottom. Each segment's
// view is built the first time it is shown and kept; a hidden view follows its holders. The
// title and the selector fill the screen's first frame, the first view comes on the next turn
// the screen is shown (StagedBuild); asking for the view builds it at once.
class RoutesScreen final : public QWidget
{
    Q_OBJECT
    // The shell sets it to bring the locations back when the connect screen asks for them.
    Q_PROPERTY(int segment READ segment WRITE setSegment)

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
    QWidget *view() const
    {
        finishBuild();
        return m_view;
    }
    LocationsView *locations() const;
    bool selectorOnTop() const { return m_selectorOnTop; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void placeSelector();
    // Shows the view of the segment, building it the first time.
    void showView();
    // The first view on the next turn while the screen is shown.
    void buildViewLater();
    void buildView();
    // Builds now the first view if its turn has not come yet.
    void finishBuild() const;

    AppScope &m_scope;
    int m_segment;
    Label *m_title;
    SegmentedButton *m_selector;
    QWidget *m_view = nullptr;
    QWidget *m_views[2] = {nullptr, nullptr};
    QVBoxLayout *m_column;
    bool m_selectorOnTop = false;
    bool m_placed = false;
    QPointer<StagedBuild> m_build;
};
