<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="zh_CN">
<context>
    <name>ApplicationInfo</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>资源更新请求超时，请检查网络后重试</source>
        <translation>A atualização das imagens de fundo expirou. Verifique a rede e tente novamente.</translation>
    </message>
    <message>
        <source>程序更新请求超时，请检查网络后重试</source>
        <translation>O pedido de atualização do programa expirou. Verifique a rede e tente novamente.</translation>
    </message>
</context>
<context>
    <name>CDlgYesNo</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>DataCenter</name>
    <message>
        <source>更新提示</source>
        <translation>Atualização</translation>
    </message>
    <message>
        <source>资源已更新。</source>
        <translation>As imagens de fundo foram atualizadas.</translation>
    </message>
</context>
<context>
    <name>DlgBubbleTip</name>
    <message>
        <source>更新提示</source>
        <translation>Atualização</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>客户端更新</source>
        <translation>Atualização do programa</translation>
    </message>
    <message>
        <source>下载资源中...</source>
        <translation>A transferir...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>DlgResouceManager</name>
    <message>
        <source>选择桌面</source>
        <translation>Escolher fundo</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>我的壁纸</source>
        <translation>As minhas imagens de fundo</translation>
    </message>
</context>
<context>
    <name>DlgResourceMigration</name>
    <message>
        <source>资源迁移</source>
        <translation>Mover ficheiros</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>删除源目录文件，当前进度为</source>
        <translation>A eliminar os ficheiros antigos. Progresso:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>是否取消更改目录</source>
        <translation>Cancelar a mudança de pasta?</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Haloscape正在搬家中，当前进度：</source>
        <translation>O Haloscape está a mover os ficheiros. Progresso:</translation>
    </message>
</context>
<context>
    <name>DlgScreenChoose</name>
    <message>
        <source>选择桌面</source>
        <translation>Escolher ecrã</translation>
    </message>
    <message>
        <source>你的屏幕好多，请选择一种显示方式吧</source>
        <translation>Tem vários ecrãs. Como deve aparecer o fundo?</translation>
    </message>
    <message>
        <source>仅在一个屏幕显示</source>
        <translation>Apenas num ecrã</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copiar para cada ecrã</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Ecrã %1</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>DlgSetting</name>
    <message>
        <source>基本设置</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>视频存储</source>
        <translation>Armazenamento</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Alterar</translation>
    </message>
    <message>
        <source>屏幕设置</source>
        <translation>Ecrãs</translation>
    </message>
    <message>
        <source>仅一个屏幕上显示</source>
        <translation>Apenas um ecrã</translation>
    </message>
    <message>
        <source>每个屏幕复制显示</source>
        <translation>Copiar para cada ecrã</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Arranque</translation>
    </message>
    <message>
        <source>开机自动启动</source>
        <translation>Iniciar com o sistema</translation>
    </message>
    <message>
        <source>反馈&amp;建议</source>
        <translation>Sugestões</translation>
    </message>
    <message>
        <source>提交反馈</source>
        <translation>Enviar sugestão</translation>
    </message>
    <message>
        <source>当前版本</source>
        <translation>Versão</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Procurar atualizações</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>屏幕%1</source>
        <translation>Ecrã %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>安装空间不足，请腾出磁盘空间或更改文件储存目录。</source>
        <translation>Espaço em disco insuficiente. Liberte espaço ou escolha outra pasta.</translation>
    </message>
    <message>
        <source>更改目录</source>
        <translation>Alterar</translation>
    </message>
    <message>
        <source>选择缓存路径</source>
        <translation>Escolher a pasta de cache</translation>
    </message>
    <message>
        <source>路径无效，要不要换一个呢</source>
        <translation>Esta pasta não é válida. Escolher outra?</translation>
    </message>
    <message>
        <source>更改存储目录会将原目录文件迁移到新目录中，迁移过程中客户端将不能使用。</source>
        <translation>Os ficheiros serão movidos para a nova pasta. O programa não pode ser usado durante a mudança.</translation>
    </message>
    <message>
        <source>确认更改</source>
        <translation>Alterar</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>每个屏幕各自播放同一壁纸，画面保持同步</source>
        <translation>Cada ecrã reproduz a sua cópia da imagem de fundo, em sincronia</translation>
    </message>
</context>
<context>
    <name>DownloadTask</name>
    <message>
        <source>创建目录失败</source>
        <translation>Não foi possível criar a pasta</translation>
    </message>
    <message>
        <source>文件打开失败</source>
        <translation>Não foi possível abrir o ficheiro</translation>
    </message>
    <message>
        <source>写入文件缓存失败</source>
        <translation>Não foi possível gravar os dados recebidos</translation>
    </message>
    <message>
        <source>网络资源获取失败(%1)</source>
        <translation>Falha ao obter o recurso (%1)</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Erro de rede</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Tempo de espera esgotado</translation>
    </message>
    <message>
        <source>网络状况异常</source>
        <translation>Problema de rede</translation>
    </message>
    <message>
        <source>写文件失败</source>
        <translation>Não foi possível gravar o ficheiro</translation>
    </message>
    <message>
        <source>文件校验错误</source>
        <translation>Falha na verificação do ficheiro</translation>
    </message>
    <message>
        <source>删除旧文件失败</source>
        <translation>Não foi possível eliminar o ficheiro antigo</translation>
    </message>
</context>
<context>
    <name>LangTextWidget</name>
    <message>
        <source>主题壁纸</source>
        <translation>Temas</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择桌面</source>
        <translation>Escolher fundo</translation>
    </message>
    <message>
        <source>隐藏画面</source>
        <translation>Ocultar fundo</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Silenciar</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>显示画面</source>
        <translation>Mostrar fundo</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Ativar som</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>资源正在下载中，无法迁移，如需迁移请先暂停资源下载。</source>
        <translation>Há imagens de fundo a transferir e a pasta não pode ser movida. Pause primeiro as transferências.</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>桌面提示</source>
        <translation>Aviso da área de trabalho</translation>
    </message>
    <message>
        <source>您的桌面图标程序会遮住动态壁纸，所以画面显示时桌面图标会被隐藏。在托盘菜单中选择“隐藏画面”即可看到图标。</source>
        <translation>O seu programa de ícones da área de trabalho taparia o fundo animado, por isso os ícones ficam ocultos enquanto ele é mostrado. Escolha &quot;Ocultar fundo&quot; no menu da bandeja para ver os ícones.</translation>
    </message>
    <message>
        <source>启动更新程序错误!
更新程序不存在或被破坏!
请重新安装程序!</source>
        <translation>Não foi possível iniciar o atualizador.
Está em falta ou danificado.
Reinstale o programa.</translation>
    </message>
    <message>
        <source>正在添加壁纸，无法迁移，请等添加完成后再试。</source>
        <translation>Está a ser adicionada uma imagem de fundo e os ficheiros não podem ser movidos agora. Tente novamente quando terminar.</translation>
    </message>
    <message>
        <source>当前桌面不支持在窗口后面显示动态壁纸。GNOME 桌面请在“扩展”应用中打开“Haloscape”扩展（或运行 gnome-extensions enable haloscape@brenlo.com），或者在登录时选择 X11 会话。</source>
        <translation>Esta área de trabalho não consegue mostrar um papel de parede animado atrás das janelas. No GNOME, ative a extensão “Haloscape” na aplicação Extensões (ou execute gnome-extensions enable haloscape@brenlo.com), ou escolha uma sessão X11 ao iniciar sessão.</translation>
    </message>
    <message>
        <source>右键点击桌面，选择“配置桌面和壁纸…”，把“壁纸类型”设为“Haloscape”以显示动态壁纸。</source>
        <translation>Clique com o botão direito no ambiente de trabalho, escolha “Configurar o ambiente de trabalho e o fundo…” e defina “Tipo de fundo” como “Haloscape” para ver o fundo animado.</translation>
    </message>
</context>
<context>
    <name>MineImporter</name>
    <message>
        <source>找不到这个文件或文件夹。</source>
        <translation>Não foi possível encontrar este ficheiro ou pasta.</translation>
    </message>
    <message>
        <source>不支持这种文件。可以添加视频（MP4、WebM、MKV、MOV）、图片（PNG、JPG、WebP、GIF）、含 index.html 的网页文件夹或网页文件，以及 https 网址。</source>
        <translation>Este tipo de ficheiro não é suportado. Pode adicionar vídeos (MP4, WebM, MKV, MOV), imagens (PNG, JPG, WebP, GIF), uma pasta de página web com index.html ou um ficheiro de página web, e endereços https.</translation>
    </message>
    <message>
        <source>无法播放这个视频：它的编码不受支持。请使用 H.264、VP8、VP9 或 AV1 编码的视频。</source>
        <translation>Não é possível reproduzir este vídeo: o codec não é suportado. Use um vídeo codificado em H.264, VP8, VP9 ou AV1.</translation>
    </message>
    <message>
        <source>这个文件夹里没有 index.html，不能作为网页壁纸。</source>
        <translation>Esta pasta não tem index.html e não pode ser uma imagem de fundo de página web.</translation>
    </message>
    <message>
        <source>只能添加 https 开头的网址。</source>
        <translation>Só é possível adicionar endereços que começam por https.</translation>
    </message>
    <message>
        <source>缓存所在的磁盘空间不足，无法复制。请腾出空间，或在设置中更改存储位置。</source>
        <translation>Não há espaço suficiente no disco da pasta de cache para o copiar. Liberte espaço ou escolha outra pasta nas definições.</translation>
    </message>
    <message>
        <source>文件在复制过程中被删除或改动，未能添加。</source>
        <translation>O ficheiro foi eliminado ou alterado durante a cópia e não foi adicionado.</translation>
    </message>
    <message>
        <source>无法写入缓存文件夹。</source>
        <translation>Não é possível escrever na pasta de cache.</translation>
    </message>
    <message>
        <source>已取消添加。</source>
        <translation>Adição cancelada.</translation>
    </message>
</context>
<context>
    <name>SystemTray</name>
    <message>
        <source>Haloscape</source>
        <translation>Haloscape</translation>
    </message>
</context>
<context>
    <name>UncompressManager</name>
    <message>
        <source>获取解压缩对象失败</source>
        <translation>Não foi possível preparar a extração</translation>
    </message>
    <message>
        <source>解压缩失败</source>
        <translation>: falha na extração</translation>
    </message>
    <message>
        <source>压缩格式的接口类获取失败</source>
        <translation>Formato de arquivo não suportado</translation>
    </message>
    <message>
        <source>获取失败</source>
        <translation>não pôde ser lido</translation>
    </message>
    <message>
        <source>无法以archive形式打开%1文件</source>
        <translation>Não é possível abrir %1 como arquivo</translation>
    </message>
    <message>
        <source>解压过程中失败</source>
        <translation>Falha durante a extração</translation>
    </message>
    <message>
        <source>解压密码未定义</source>
        <translation>O arquivo requer palavra-passe</translation>
    </message>
</context>
<context>
    <name>UpdateProgram</name>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Já tem a versão mais recente.</translation>
    </message>
    <message>
        <source>检测到有最新版本，请进行更新。</source>
        <translation>Há uma nova versão disponível. Atualize, por favor.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>检测到有最新版本，是否进行更新。</source>
        <translation>Há uma nova versão disponível. Atualizar agora?</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>检测到有最新版本，但当前用户不能写入程序所在的文件夹，无法自动更新。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Há uma versão nova, mas este utilizador não pode escrever na pasta do programa, pelo que a atualização automática não é possível. Atualize com um utilizador que possa escrever nela ou instale a versão nova.</translation>
    </message>
    <message>
        <source>检测到有最新版本，但更新包没有有效的签名，已拒绝安装。</source>
        <translation>Há uma versão nova, mas o pacote de atualização não tem uma assinatura válida e foi recusado.</translation>
    </message>
    <message>
        <source>更新包的签名校验失败，可能已被篡改，已拒绝安装。</source>
        <translation>A assinatura do pacote de atualização não confere; pode ter sido adulterado e não foi instalado.</translation>
    </message>
    <message>
        <source>当前用户不能写入程序所在的文件夹，更新未能安装。请用有写入权限的用户更新，或安装新版本。</source>
        <translation>Este utilizador não pode escrever na pasta do programa, pelo que a atualização não foi instalada. Atualize com um utilizador que possa escrever nela ou instale a versão nova.</translation>
    </message>
    <message>
        <source>更新未能安装，程序仍是原来的版本。详情请见日志文件 update.log。</source>
        <translation>Não foi possível instalar a atualização; o programa continua na versão anterior. Consulte o ficheiro de registo update.log para mais detalhes.</translation>
    </message>
    <message>
        <source>检测到新版本 %1，请使用软件包管理器进行更新。</source>
        <translation>Está disponível uma versão mais recente %1: atualize-a com o seu gestor de pacotes.</translation>
    </message>
    <message>
        <source>程序由软件包管理器安装，更新未能安装。请使用软件包管理器进行更新。</source>
        <translation>Este programa foi instalado pelo gestor de pacotes, por isso a atualização não foi instalada. Atualize-o com o seu gestor de pacotes.</translation>
    </message>
</context>
<context>
    <name>UpdateResources</name>
    <message>
        <source>新的壁纸播放器没有有效的签名，已拒绝安装，继续使用当前的播放器。</source>
        <translation>O novo leitor de fundos não tem uma assinatura válida e não foi instalado; o leitor atual continua em uso.</translation>
    </message>
</context>
<context>
    <name>WgtAddItem</name>
    <message>
        <source>添加壁纸</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>添加自己的视频、图片、网页或网址，也可以把文件或链接拖到这里</source>
        <translation>Adicione os seus vídeos, imagens, páginas web ou endereços, ou arraste para aqui ficheiros ou ligações</translation>
    </message>
    <message>
        <source>取消添加</source>
        <translation>Cancelar adição</translation>
    </message>
    <message>
        <source>视频、图片或网页文件…</source>
        <translation>Vídeo, imagem ou ficheiro de página web…</translation>
    </message>
    <message>
        <source>网页文件夹…</source>
        <translation>Pasta de página web…</translation>
    </message>
    <message>
        <source>网址…</source>
        <translation>Endereço…</translation>
    </message>
    <message>
        <source>视频、图片和网页 (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;所有文件 (*)</source>
        <translation>Vídeos, imagens e páginas web (*.mp4 *.m4v *.webm *.mkv *.mov *.png *.jpg *.jpeg *.webp *.gif *.html *.htm);;Todos os ficheiros (*)</translation>
    </message>
    <message>
        <source>选择含 index.html 的网页文件夹</source>
        <translation>Escolha uma pasta de página web com index.html</translation>
    </message>
    <message>
        <source>添加网址</source>
        <translation>Adicionar endereço</translation>
    </message>
    <message>
        <source>网页地址（https://…）：</source>
        <translation>Endereço web (https://…):</translation>
    </message>
    <message>
        <source>正在添加…</source>
        <translation>A adicionar…</translation>
    </message>
    <message>
        <source>正在添加 %1%</source>
        <translation>A adicionar %1%</translation>
    </message>
</context>
<context>
    <name>WgtMineItem</name>
    <message>
        <source>删除壁纸</source>
        <translation>Eliminar imagem de fundo</translation>
    </message>
    <message>
        <source>确定要删除“%1”吗？它的副本会从缓存中删除。</source>
        <translation>Eliminar «%1»? A cópia será removida da cache.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>WgtResItem</name>
    <message>
        <source>立即使用</source>
        <translation>Usar</translation>
    </message>
    <message>
        <source>有声</source>
        <translation>Som</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Transferir</translation>
    </message>
</context>
</TS>
