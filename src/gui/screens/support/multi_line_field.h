#pragma once

#include <QPlainTextEdit>

// A filled multi-line text field: between `minLines` and `maxLines` lines high, growing with its
// text and scrolling beyond, Enter starting a new line and Tab leaving the field. It refuses what
// would take the text past `maxLength` UTF-16 units, typed or pasted.
class MultiLineField final : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(bool error READ hasError)

public:
    MultiLineField(int minLines, int maxLines, int maxLength, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MultiLineField)

    QString text() const { return toPlainText(); }
    int maxLength() const { return m_maxLength; }
    void setError(bool error);
    bool hasError() const { return m_error; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void dropOverflow(int position, int added);
    int heightFor(int lines) const;
    int shownLines() const;
    void fitHeight();

    int m_minLines;
    int m_maxLines;
    int m_maxLength;
    bool m_error = false;
    bool m_trimming = false;
};
