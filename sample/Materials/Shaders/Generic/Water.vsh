// Shader program file of Water/VoWaterShaders.dl9, in the shader factory's own
// sub-directory.
shader WaterSurface
