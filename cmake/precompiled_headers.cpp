// Compiled only to produce the build's shared precompiled headers.
