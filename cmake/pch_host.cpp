// Compiled only so that its target builds a precompiled header for others.
