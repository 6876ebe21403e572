// What a store could not save, as it gives it back for the caller to be
// told (term/save_failure): what the caller loses, the file, the errno.
#pragma once

struct SaveLoss {
    const char* what = nullptr;  // "Your record"; nullptr when all was saved
    const char* file = nullptr;
    int error = 0;
};
