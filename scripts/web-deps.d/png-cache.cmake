# Configure-check answers for png built with Debian's Emscripten, recorded
# by scripts/web-deps.d/record-checks.py from a full configure; they are valid
# for the source and compiler versions that scripts/web-deps hashes.
set(HAVE_LD_VERSION_SCRIPT "1" CACHE INTERNAL "")
