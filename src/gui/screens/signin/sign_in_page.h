#pragma once

#include <QWidget>

class AppBar;
class QVBoxLayout;

// The frame of a page pushed from the sign-in screen: an app bar with the title and a back arrow
// over one centred scrolling column of at most `maxWidth`. A page sets its texts in
// retranslate(), which runs again on every change of language.
class SignInPage : public QWidget
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(SignInPage)

    AppBar *appBar() const { return m_appBar; }

protected:
    SignInPage(const QString &title, const QString &objectName, int maxWidth = 480,
               QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    // Every text of the page; a page calls it at the end of its constructor. The frame's own
    // texts (the back button) are set here, so an override calls it first.
    virtual void retranslate();
    void changeEvent(QEvent *event) override;
    // Leaves the page, if it is still on a navigator.
    void close(const QVariant &result = {});

private:
    AppBar *m_appBar;
    QVBoxLayout *m_column;
};
