#pragma once
// The shared modal dialogs: confirm/notice, resume question, parental PIN.
#include "ui/confirm_dialog.h"
#include "ui/parental_pin_dialog.h"
#include "ui/resume_dialog.h"
