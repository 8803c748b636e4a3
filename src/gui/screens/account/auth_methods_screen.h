#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <exception>

class AppBar;
class AppLocalizations;
class AppScope;
class IconButton;
class Label;
class MethodTile;

// The ways the account can be signed in to: a passphrase the control plane generates (shown
// once), e-mail with a password, and Google (shown only). Linking a method gives lasting access
// to the account, so the device's owner confirms it locally first, as for a QR approval. Each
// removal asks first; the control plane refuses to remove the last method. One busy flag keeps
// the actions apart.
class AuthMethodsScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit AuthMethodsScreen(AppScope &scope, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(AuthMethodsScreen)

    // The message for a failed action.
    static QString _errorText(const AppLocalizations &messages, std::exception_ptr error);

    bool busy() const { return m_busy; }
    MethodTile *passphraseTile() const { return m_passphrase; }
    MethodTile *emailTile() const { return m_email; }
    MethodTile *googleTile() const { return m_google; }

    QCoro::Task<void> _attachPassphrase();
    QCoro::Task<void> _showPassphraseDisclosure(QString passphrase);
    QCoro::Task<void> _detachPassphrase();
    QCoro::Task<void> _attachEmail();
    QCoro::Task<void> _detachEmail();
    // The destructive confirmation: true only for its Delete button.
    QCoro::Task<bool> _confirm(QString title, QString body);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void setBusy(bool busy);
    void snack(const QString &text);
    // The owner's local confirmation before a method is linked.
    QCoro::Task<bool> confirmOwner();

    AppScope &m_scope;
    AppBar *m_appBar;
    Label *m_intro = nullptr;
    MethodTile *m_passphrase = nullptr;
    MethodTile *m_email = nullptr;
    MethodTile *m_google = nullptr;
    bool m_busy = false;
};
