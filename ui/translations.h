// SPDX-License-Identifier: MIT
#pragma once

class QCoreApplication;

namespace mirutona {

// The whole interface is Japanese, so Qt's own dialogs and buttons are made
// to speak it too, whatever the user's locale. False when Qt's Japanese
// translations are not installed.
bool install_japanese_qt_translations(QCoreApplication& app);

} // namespace mirutona
