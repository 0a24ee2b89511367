// Shader program file of VoBasicShaders.dl9.
shader BasicDiffuse
shader BasicSpecular
