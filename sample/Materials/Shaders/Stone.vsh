// Shader programs for the stone materials.
shader StoneRough
shader StonePolished
// Not a declaration: a name starts with a letter.
shader 2Sided
