#pragma once

#include <QString>

// Where the converter tools live and where a conversion keeps its temporary
// files. The workspace folder is "Leafbind" in the user's data folder
// (~/.local/share/Leafbind); it is made on demand and never deleted.

// The folder of the running executable.
QString ExecutableFolder();
// The folder of the converter tools and the package templates: core/ beside
// the executable (in the build folder), or where an install puts it
// (PREFIX/lib/quillfold/core for PREFIX/bin/quillfold).
QString CoreFolder();
// The path of a tool in the core folder.
QString ToolPath(const QString &name);
// The workspace folder; made when missing.
QString WorkspaceFolder();
// True when the disk that holds the workspace has almost no room or no file
// entries left: a tool that failed there most likely failed for want of room.
bool WorkspaceNearlyFull();
// A new name in the workspace: the prefix, then a number that no other call of
// this or any other running copy of the program gives (tick, process, counter),
// for example ".../Leafbind/tmpmobi-81234_4711_3". Creates the workspace folder.
// Every temporary file or folder of a conversion, its "html" folder included
// (WorkspacePath("html")), takes such a name so that conversions never share one.
QString WorkspacePath(const QString &prefix);
// Removes what conversions of copies of the program that no longer run left
// in the workspace (a copy killed outright cleans up nothing). Files of a
// running copy are never touched.
void RemoveStaleWorkspaceFiles();
// The command text of one tool call, as diagnostics show it: the quoted tool,
// the extra arguments, the quoted input and the quoted output. The output may
// hold several paths joined with "\" \"".
QString BuildToolCommand(const QString &tool, const QString &extra, const QString &input, const QString &output);
