// The command table and dispatch: the closed set of names, decoding order, the bridge's own errors
// and the injected arguments.
#include "native/bridge/command_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace brisel {
namespace {

Answer call(std::string_view name, std::string_view args, Injected injected = {}) {
  Services services;
  CallContext context{injected, services};
  return dispatch(name, args, context);
}

TEST(CommandTable, HoldsExactlyTheFifteenCommands) {
  std::set<std::string> names;
  for (const Command& c : commandTable()) names.insert(std::string(c.name));
  std::set<std::string> expected{
      "detect_games",        "detect_game_paths",    "publish_game",
      "launch_game",         "stop_game",            "network_probe",
      "system_identity",     "open_auto_fix",        "open_artifact",
      "pick_artifact_paths", "upload_artifact_paths", "remote_control_input",
      "remote_control_input_batch", "check_brisel_update", "install_brisel_update"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(commandTable().size(), 15u);
}

TEST(CommandTable, LanesKeepInputSerialAndProbeOnThePool) {
  EXPECT_EQ(findCommand("remote_control_input")->lane, Lane::InputSerial);
  EXPECT_EQ(findCommand("remote_control_input_batch")->lane, Lane::InputSerial);
  EXPECT_EQ(findCommand("network_probe")->lane, Lane::ProbePool);
  EXPECT_EQ(findCommand("detect_games")->lane, Lane::Worker);
}

TEST(CommandTable, TheLinuxBuildAddsItsMediaCommandsOnly) {
  std::set<std::string> names;
  for (const Command& c : platformCommandTable()) names.insert(std::string(c.name));
#if defined(__linux__)
  std::set<std::string> expected{"native_screen_start", "native_screen_stop",    "voice_set_prefs",
                                 "voice_start_offer",   "voice_start_answer",    "voice_set_remote_sdp",
                                 "voice_add_remote_ice", "voice_set_muted",      "voice_hangup"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(findCommand("voice_set_remote_sdp")->lane, Lane::VoiceSerial);
  EXPECT_EQ(findCommand("voice_add_remote_ice")->lane, Lane::VoiceSerial);
#else
  EXPECT_TRUE(names.empty());
#endif
}

TEST(Dispatch, NamesOutsideTheTableAreRefused) {
  for (const char* name : {"voice_call", "native_screen", "Detect_games", "detect_games ", ""}) {
    Answer a = call(name, "{}");
    ASSERT_FALSE(a.ok()) << name;
    EXPECT_EQ(a.errorText(), "Unknown command \"" + std::string(name) + "\".");
  }
}

struct ArgumentCase {
  const char* command;
  const char* args;
  const char* error;  // expected bridge error
};

TEST(Dispatch, ArgumentErrorsNameTheCommandAndTheFirstBadKey) {
  const ArgumentCase cases[] = {
      {"launch_game", "{}", "Command \"launch_game\": argument \"gameId\" is missing."},
      {"launch_game", R"({"gameId":7})", "Command \"launch_game\": argument \"gameId\" must be text."},
      {"launch_game", R"({"gameId":"g","role":3})",
       "Command \"launch_game\": argument \"role\" must be text or null."},
      {"launch_game", R"({"gameId":"g","role":null,"hostIp":[]})",
       "Command \"launch_game\": argument \"hostIp\" must be text or null."},
      // Decoding follows the listed order: projectPath is reported before name.
      {"publish_game", R"({"name":5})", "Command \"publish_game\": argument \"projectPath\" is missing."},
      {"detect_game_paths", R"({"paths":"/home"})",
       "Command \"detect_game_paths\": argument \"paths\" must be a list of text."},
      {"detect_game_paths", R"({"paths":["/a",1]})",
       "Command \"detect_game_paths\": argument \"paths\" must be a list of text."},
      {"upload_artifact_paths", R"({"paths":[]})",
       "Command \"upload_artifact_paths\": argument \"room\" is missing."},
      {"upload_artifact_paths", R"({"room":"dm-a-b","paths":[],"from":false})",
       "Command \"upload_artifact_paths\": argument \"from\" must be text or null."},
      {"open_auto_fix", "{\"kind\":", "Command \"open_auto_fix\": the arguments are not valid JSON."},
      {"open_auto_fix", "[\"mic\"]", "Command \"open_auto_fix\": the arguments must be a JSON object."},
      {"remote_control_input_batch", "{}",
       "Command \"remote_control_input_batch\": argument \"events\" is missing."},
  };
  for (const ArgumentCase& c : cases) {
    Answer a = call(c.command, c.args);
    ASSERT_FALSE(a.ok()) << c.command << " " << c.args;
    EXPECT_EQ(a.errorText(), c.error) << c.args;
  }
}

TEST(Arguments, OptionalTextMissingOrNullIsAbsent) {
  for (const char* text : {R"({"gameId":"g"})", R"({"gameId":"g","role":null,"hostIp":null})"}) {
    Arguments args = Arguments::parse("launch_game", text);
    EXPECT_EQ(args.requiredText("gameId"), "g");
    EXPECT_EQ(args.optionalText("role"), std::nullopt) << text;
    EXPECT_EQ(args.optionalText("hostIp"), std::nullopt) << text;
  }
  Arguments given = Arguments::parse("launch_game", R"({"gameId":"g","role":"host","hostIp":""})");
  EXPECT_EQ(given.optionalText("role"), "host");
  EXPECT_EQ(given.optionalText("hostIp"), "");
}

TEST(Dispatch, UnlistedKeysAreIgnoredAndTheHandlerRuns) {
  // stop_game answers from the registry of running games, without touching the network.
  Answer a = call("stop_game", R"({"gameId":"nothing-running","extra":{"x":1}})");
  EXPECT_EQ(a.errorText().find("argument"), std::string::npos) << a.errorText();
  Answer upload = call("upload_artifact_paths", R"({"room":"dm-a-b","paths":[]})");
  EXPECT_EQ(upload.errorText().find("argument"), std::string::npos);
}

TEST(Dispatch, InjectedArgumentsNeverComeFromTheCaller) {
  // In brisel-cli there is no window or application: a clear error, not an argument error.
  Answer pick = call("pick_artifact_paths", "{}");
  EXPECT_EQ(pick.errorText(), "pick_artifact_paths needs the app window; brisel-cli has none.");
  Answer install = call("install_brisel_update", R"({"app":1})");
  EXPECT_EQ(install.errorText(), "install_brisel_update needs the running app; brisel-cli has none.");
}

TEST(Dispatch, EmptyArgumentTextMeansNoArguments) {
  Answer a = call("pick_artifact_paths", "");
  EXPECT_EQ(a.errorText(), "pick_artifact_paths needs the app window; brisel-cli has none.");
}

TEST(Arguments, RecordsObjectsWithAMemberGivenTwice) {
  Arguments args = Arguments::parse(
      "remote_control_input_batch",
      R"({"events":[{"kind":"move"},{"kind":"a","kind":"b"},[{"x":1,"x":2}]],"event":{"k":1,"k":2}})");
  EXPECT_FALSE(args.hasDuplicatedMember("/events/0"));
  EXPECT_TRUE(args.hasDuplicatedMember("/events/1"));
  EXPECT_TRUE(args.hasDuplicatedMember("/events/2/0"));
  EXPECT_TRUE(args.hasDuplicatedMember("/event"));
  EXPECT_FALSE(args.hasDuplicatedMember(""));
}

TEST(Arguments, NamesDuplicatesBelowEscapedKeys) {
  Arguments args = Arguments::parse("x", R"({"a/b":{"c~d":[{"k":1},{"k":1,"k":2,"k":3}]}})");
  EXPECT_TRUE(args.hasDuplicatedMember("/a~1b/c~0d/1"));
  EXPECT_FALSE(args.hasDuplicatedMember("/a~1b/c~0d/0"));
  EXPECT_FALSE(args.hasDuplicatedMember("/a~1b"));
}

TEST(Dispatch, DeeplyNestedArgumentsAreRefusedBeforeDecoding) {
  // A deep text once took minutes and gigabytes (every level copied its parent's pointer).
  auto nested = [](std::size_t lists) {
    return R"({"events":)" + std::string(lists, '[') + std::string(lists, ']') + "}";
  };
  struct Case {
    std::size_t lists;
    const char* error;
  };
  const Case cases[] = {
      // 63 lists under the argument object: 64 levels, still decoded (element 0 is a list).
      {63, "Command \"remote_control_input_batch\": argument \"events\" element 0 is not a valid remote "
           "input event: it is not an object."},
      {64, "Command \"remote_control_input_batch\": the arguments are nested too deeply."},
      {200000, "Command \"remote_control_input_batch\": the arguments are nested too deeply."},
  };
  for (const Case& c : cases) {
    Answer a = call("remote_control_input_batch", nested(c.lists));
    ASSERT_FALSE(a.ok()) << c.lists;
    EXPECT_EQ(a.errorText(), c.error) << c.lists;
  }
}

TEST(Arguments, KeepsKeyOrder) {
  Arguments args = Arguments::parse("x", R"({"z":1,"a":2,"m":3})");
  EXPECT_EQ(args.object().dump(), R"({"z":1,"a":2,"m":3})");
}

}  // namespace
}  // namespace brisel
