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

// Only the first provider's server carries "mail." before its domain.
inline bool presetUsesPlainHost(int index)
{
    return index != 0;
}
