#pragma once

#include <QString>

#include <array>

// The mail providers the mail dialog offers, in the order of its list. The server is
// "smtp.mail." + domain for the first and "smtp." + domain for the others.
struct MailPreset
{
    const char *domain;
    // Port as the letter takes it; empty means 587, where the letter upgrades with STARTTLS.
    const char *port;
    bool useSsl;
    // The top of the dialog's progress bar while this provider is used.
    int progressMaximum;
};

inline const std::array<MailPreset, 3> &mailPresets()
{
    static const std::array<MailPreset, 3> presets{{
        {"yahoo.com", "", false, 20},   // smtp.mail.yahoo.com, 587, STARTTLS
        {"gmail.com", "465", true, 42}, // smtp.gmail.com, 465, TLS from the start
        {"aol.com", "", false, 20},     // smtp.aol.com, 587, STARTTLS
    }};
    return presets;
}

// The choice after the presets in the dialog's list: a server of the user's own.
inline int customServerIndex()
{
    return int(mailPresets().size());
}

// How a server of the user's own is reached, in the order of the dialog's list.
enum class MailSecurity { Tls, StartTls, None };

// The usual port of each kind of connection: submission over TLS, submission with STARTTLS,
// and plain SMTP.
inline int usualPort(MailSecurity security)
{
    switch (security) {
    case MailSecurity::Tls:
        return 465;
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::None:
        return 25;
    }
    return 587;
}

// Only the first provider's server carries "mail." before its domain.
inline bool presetUsesPlainHost(int index)
{
    return index != 0;
}
