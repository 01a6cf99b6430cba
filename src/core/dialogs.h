#pragma once
// The shared modal dialogs: confirm/notice, resume question, parental PIN.
#include "core/confirm_dialog.h"
#include "core/parental_pin_dialog.h"
#include "core/resume_dialog.h"
