#pragma once
// The player's widgets in one include: the page and its overlay windows
// (video_page.h, overlay_windows.h), the painted buttons, the slider with its
// value bubble, and the builders of the header and control bars.
#include "player/control_bar.h"
#include "player/overlay_windows.h"
#include "player/player_buttons.h"
#include "player/progress_bar.h"
#include "player/video_page.h"
