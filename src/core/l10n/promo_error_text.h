#pragma once

#include <QString>

class AppLocalizations;

// The words for a promo refusal code of the control plane; an unknown code (or the generic
// "HTTP …" refusal) gets the generic message. The promo dialog and the subscription screen's
// promo card both answer with these.
QString promoErrorText(const QString &code, const AppLocalizations &texts);
