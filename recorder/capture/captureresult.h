#pragma once

#include <QString>

#include <cstdint>

// The result of a capture operation: 0 for success, a negative code for a failure. The codes
// keep their customary names and values, so a number in a message or a log can be looked up.
using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT MF_E_INVALIDREQUEST = HRESULT(0xC00D36B2u);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3u);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4u);
constexpr HRESULT MF_E_NOT_INITIALIZED = HRESULT(0xC00D36B6u);
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = HRESULT(0xC00D36E6u);
constexpr HRESULT MF_E_NO_CAPTURE_DEVICES_AVAILABLE = HRESULT(0xC00DABE0u);

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// The code in the form messages show it: upper-case hexadecimal without a prefix ("C00D36B2").
inline QString hexCode(HRESULT hr)
{
    return QString::number(std::uint32_t(hr), 16).toUpper();
}
