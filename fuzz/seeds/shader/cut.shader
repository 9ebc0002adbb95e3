textures/sky/space
{
	skyparms env/space 512 -
	{
		map textures/sky/stars.tga
		tcMod scroll 0.1 0
	}
}
textures/sky/cut
{
	qer_editorimage
