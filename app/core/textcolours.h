#pragma once

// Text colours that every text the user reads is written in: each keeps a contrast of at least
// 4.5 to 1 against the greys it stands on (the WCAG AA level for ordinary text).

// On the dark greys of windows, panels and tiles, rgb(12, 12, 12) up to rgb(100, 100, 100).
#define ORVANTIS_LIGHT_TEXT "#ebebeb"
// On the toolbar's light grey, rgb(137, 137, 137).
#define ORVANTIS_DARK_TEXT "#111111"
// Names that open something (a video, a watermark's editor), on the tiles' dark greys.
#define ORVANTIS_LINK_TEXT "#96c8ff"
