#pragma once
// The recognition language the user chose in the settings, as sent with each request.
#include <string>

// The tag kept in config.ini when it is one of the recognition languages, "auto" otherwise.
// Read anew each time, so a change in the settings window counts from the next recognition.
std::string ChosenRecognitionLanguage();
