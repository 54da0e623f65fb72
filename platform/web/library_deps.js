// Runtime helpers that the web platform and SDL's own browser code call from
// JavaScript, pulled into the build by shotboard_web_deps().
mergeInto(LibraryManager.library, {
  shotboard_web_deps__deps: ['$autoResumeAudioContext', '$dynCall', '$stringToNewUTF8', '$IDBFS'],
  shotboard_web_deps: function() {},
});
