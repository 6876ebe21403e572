// Every end of a call after start-up.
#pragma once

[[noreturn]] void LeaveDoor(int reason);
