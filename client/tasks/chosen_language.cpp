/*
 * Looks up the user's language setting among the known languages, falling back to "auto" if it is
 * not one.
 */
#include "client/tasks/chosen_language.h"

#include "client/app/app_globals.h"
#include "client/app/user_choices.h"
#include "client/net/recognition_languages.h"
#include "kit/win/encoding.h"

std::string ChosenRecognitionLanguage() {
  const std::string known = KnownRecognitionLanguage(WideToUtf8(ReadUserChoices(g_configPath).language));
  return known.empty() ? "auto" : known;
}
