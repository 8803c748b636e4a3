#pragma once

#include "screens/signin/referral_preview_model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AccountProvider;
class QWidget;
class UserFolders;

// What the sign-in screens are built with: the account holder and the neighbours they open or
// ask, which the application shell supplies.
struct SignInContext
{
    AccountProvider *account = nullptr;
    // The discount an invite code would give (the account holder's referral preview).
    ReferralPreviewModel::PreviewSource previewReferral;
    ReferralPreviewTimings referralTimings;
    // Where "Save as file" puts the credentials of an anonymous account.
    UserFolders *folders = nullptr;
    // The page that shows a sign-in QR code for another device to approve; none: not offered.
    std::function<QWidget *()> qrLoginDisplay;
    // Opens the camera scanner for a device hand-off code over `from`; the scanned text, or none
    // when the user left it. None: not offered.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *from)> scanHandoff;
    // The runtime brand's name ("" for the built-in one) and logo address ("" for none).
    QString brandName;
    QString logoUrl;
};
