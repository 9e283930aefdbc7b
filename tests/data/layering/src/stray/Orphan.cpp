// A source file in a folder no library builds.
